/*
 * Edits the program settings: two start-up options, the sheet's background, and the font and
 * paragraph of eight recipe elements, previewed on a sample recipe. Each showing copies the
 * settings into the widgets and the style sheet RVS; the handlers change only those copies and lay
 * the preview out again. Saving copies them back into the settings object and writes it out, while
 * Cancel leaves the object alone. One index, the element number, links the combo box, the text and
 * paragraph styles, the sample texts and the settings members, so their orders must agree.
 */
#include "app/dialogs/SetupForm.h"

#include <exception>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/ParaFormatDlg.h"
#include "app/settings/Config.h"
#include "platform/richtext/RVColorCombo.h"
#include "platform/richtext/RVDialogs.h"
#include "platform/richtext/RichView.h"

namespace larderix {
namespace {

// Element i: text and paragraph style i of the sample sheet, and this settings style.
constexpr TItemStyle TConfig::*ShownElementStyles[] = {&TConfig::stTitle,     &TConfig::stDescr,   &TConfig::stStructHdr,
                                                  &TConfig::stStruct,    &TConfig::stCookHdr, &TConfig::stCook,
                                                  &TConfig::stCommentHdr, &TConfig::stComment};
// Sizes the sample text table and bounds the loops over elements, so a new style is counted by
// itself but still needs its text, its combo item and its place in ElementOfItem.
constexpr int ElementCount = static_cast<int>(std::size(ShownElementStyles));

// The sample recipe, one text per element; a line feed starts a new paragraph.
const char16_t* const SampleTexts[ElementCount] = {
    u"Название рецепта",
    u"краткое описание рецепта",
    u"Состав",
    u"свиное филе - 800-1000г.,\nяйцо - 2-3 шт.,\nмука для панировки,растительное масло для жарки,\nсоль, перец",
    u"Приготовление",
    u"Свиное филе нарезать поперек волокон на кусочки толщиной 1-1,5 см. Каждый кусочек мяса отбить, затем "
    u"посолить и поперчить.\nКусочки отбитого мяса обмакивать в муку, а затем в яйцо и обжаривать на сковороде с "
    u"обеих сторон на растительном масле до образования золотистой корочки.",
    u"Примечание",
    u"Рецепт из Ларедикса",
};

// The element of each sample item (its paragraph order); -1 past the last.
int ElementOfItem(int ItemNo) {
  // Follows the line feeds of SampleTexts: the fourth text has three and fills items 3 to 6, the
  // sixth has one and fills items 8 and 9. A line feed added or removed there shifts this table.
  static constexpr int Elements[] = {0, 1, 2, 3, 3, 3, 3, 4, 5, 5, 6, 7};
  if (ItemNo < 0 || ItemNo >= static_cast<int>(std::size(Elements))) return -1;
  return Elements[ItemNo];
}

QPushButton* Button(const QString& Caption, QWidget* Parent) { return new QPushButton(Caption, Parent); }

}  // namespace

// Keeps a reference to Settings, which must therefore outlive the dialog.
TSetupForm::TSetupForm(TConfig& Settings, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FSettings(Settings) {
  setWindowTitle(QStringLiteral("Настройка"));
  Pages = new QTabWidget(this);
  pgMain = new QWidget;
  pgEditor = new QWidget;
  Pages->addTab(pgMain, QStringLiteral("Параметры"));
  Pages->addTab(pgEditor, QStringLiteral("Настройка шаблона"));

  cbSingleInstance = new QCheckBox(QStringLiteral("Запускать только одну копию программы"), pgMain);
  cbOpenLast = new QCheckBox(QStringLiteral("При запуске программы загружать последний редактируемый файл"), pgMain);
  auto* mainLayout = new QVBoxLayout(pgMain);
  mainLayout->addWidget(cbSingleInstance);
  mainLayout->addWidget(cbOpenLast);
  mainLayout->addStretch();

  ElementComboBox = new QComboBox(pgEditor);
  // Listed in the order of ShownElementStyles, because CurrentElement uses the index directly as
  // the style number.
  ElementComboBox->addItems({QStringLiteral("Название рецепта"), QStringLiteral("Описание"),
                             QStringLiteral("Заголовок \"Состав\""), QStringLiteral("Состав"),
                             QStringLiteral("Заголовок \"Приготовление\""), QStringLiteral("Приготовление"),
                             QStringLiteral("Заголовок \"Примечание\""), QStringLiteral("Примечание")});
  btnFont = Button(QStringLiteral("Шрифт..."), pgEditor);
  FontColorCombo = new plat::TRVColorCombo(plat::clBlack, false, pgEditor);
  btnPara = Button(QStringLiteral("Абзац..."), pgEditor);
  const plat::TColor windowColor = plat::FromQColor(QApplication::palette().color(QPalette::Base));
  BackColorCombo = new plat::TRVColorCombo(windowColor, true, pgEditor);
  RichView = new plat::TRichView(RVS, pgEditor);
  RichView->setReadOnly(true);
  FontDialog = new plat::TRVFontDialog(this);

  auto* elementRow = new QHBoxLayout;
  elementRow->addWidget(new QLabel(QStringLiteral("Элемент"), pgEditor));
  elementRow->addWidget(ElementComboBox, 1);
  elementRow->addWidget(btnFont);
  elementRow->addWidget(FontColorCombo);
  elementRow->addWidget(btnPara);
  auto* backRow = new QHBoxLayout;
  backRow->addWidget(new QLabel(QStringLiteral("Фон:"), pgEditor));
  backRow->addWidget(BackColorCombo);
  backRow->addStretch();
  auto* editorLayout = new QVBoxLayout(pgEditor);
  editorLayout->addLayout(elementRow);
  editorLayout->addLayout(backRow);
  editorLayout->addWidget(RichView, 1);

  ButtonSave = Button(QStringLiteral("Сохранить"), this);
  ButtonSave->setDefault(true);
  ButtonCancel = Button(QStringLiteral("Отмена"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages, 1);
  layout->addLayout(buttons);
  resize(560, 460);

  // activated comes only from the user's choice, not from setCurrentIndex; code that selects an
  // element has to call ElementComboBoxChange itself.
  connect(ElementComboBox, &QComboBox::activated, this, [this] { ElementComboBoxChange(); });
  connect(btnFont, &QPushButton::clicked, this, [this] { btnFontClick(); });
  connect(btnPara, &QPushButton::clicked, this, [this] { btnParaClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  FontColorCombo->OnColorChange = [this] { FontColorComboColorChange(); };
  BackColorCombo->OnColorChange = [this] { BackColorComboColorChange(); };
  // A click under the text is passed on as -1, so it selects no element.
  RichView->OnRVMouseDown = [this](Qt::MouseButton Button, int ItemNo, int, int Y) {
    RichViewRVMouseDown(Button, BelowTheSample(Y) ? -1 : ItemNo);
  };

  Pages->setCurrentWidget(pgMain);
  BuildSample();
}

// Each text takes its element number as text style and paragraph style, for the first paragraph
// and those after a line feed alike. The text is added once; the styles behind the numbers are
// filled in by LoadFromConfig at each showing.
void TSetupForm::BuildSample() {
  for (int element = 0; element < ElementCount; ++element)
    RichView->AddTextNL(SampleTexts[element], element, element, element);
}

void TSetupForm::showEvent(QShowEvent* Event) {
  // A spontaneous show comes from the window system, for instance on restoring a minimised window;
  // reloading then would throw away unsaved changes. The load goes first because the next two
  // calls read the styles it fills.
  if (!Event->spontaneous()) {
    LoadFromConfig();
    ElementComboBoxChange();
    RefreshPreview();
  }
  QDialog::showEvent(Event);
}

// The view names the nearest item for a click under the text; that is no item.
bool TSetupForm::BelowTheSample(int ViewportY) const {
  const double textBottom = RichView->document()->documentLayout()->documentSize().height();
  // Adding the scroll position turns the viewport coordinate into a document one: in a text 500
  // high scrolled by 100, a click at 420 lies at 520 and so below the text.
  return ViewportY + RichView->verticalScrollBar()->value() > textBottom;
}

int TSetupForm::CurrentElement() const { return ElementComboBox->currentIndex(); }

void TSetupForm::LoadFromConfig() {
  RichView->SetColor(FSettings.BackGround);
  BackColorCombo->SetColor(FSettings.BackGround);
  cbOpenLast->setChecked(FSettings.isLoadLast);
  cbSingleInstance->setChecked(FSettings.isSingleInstance);
  // The lists are emptied and refilled in element order, so style i belongs to element i again and
  // edits left from a cancelled showing disappear.
  RVS.TextStyles.Clear();
  for (auto style : ShownElementStyles) RVS.TextStyles.Add(*(FSettings.*style).Font);
  RVS.ParaStyles.Clear();
  for (auto style : ShownElementStyles) RVS.ParaStyles.Add(*(FSettings.*style).Para);
}

// Assign copies into the font and paragraph objects that the settings already hold, so the objects
// themselves are not replaced.
void TSetupForm::StoreToConfig() {
  FSettings.BackGround = BackColorCombo->Color();
  FSettings.isLoadLast = cbOpenLast->isChecked();
  FSettings.isSingleInstance = cbSingleInstance->isChecked();
  for (int element = 0; element < ElementCount; ++element) {
    TItemStyle& style = FSettings.*ShownElementStyles[element];
    style.Font->Assign(RVS.TextStyles[element]);
    style.Para->Assign(RVS.ParaStyles[element]);
  }
}

void TSetupForm::RefreshPreview() { RichView->Format(); }

// Has to run after anything that changes the element or its font, or the colour box would show the
// colour of another style.
void TSetupForm::ElementComboBoxChange() { FontColorCombo->SetColor(RVS.TextStyles[CurrentElement()].Color); }

// Changes the style in RVS only; the settings follow in StoreToConfig.
void TSetupForm::FontColorComboColorChange() {
  RVS.TextStyles[CurrentElement()].Color = FontColorCombo->Color();
  RefreshPreview();
}

void TSetupForm::BackColorComboColorChange() { RichView->SetColor(BackColorCombo->Color()); }

// font refers to the style inside RVS, so GetFont changes the preview's style in place.
void TSetupForm::btnFontClick() {
  plat::TFontInfo& font = RVS.TextStyles[CurrentElement()];
  FontDialog->SetFont(font);
  // Name, size, style and colour come back; the character set stays as it was.
  if (FontDialog->exec() == QDialog::Accepted) FontDialog->GetFont(font);
  // The font dialog can change the colour too, so the colour box is read again.
  ElementComboBoxChange();
  RefreshPreview();
}

void TSetupForm::btnParaClick() {
  // Works on a copy, which replaces the style only after OK.
  plat::TParaInfo para = RVS.ParaStyles[CurrentElement()];
  if (EditParaInfo(para, this)) RVS.ParaStyles[CurrentElement()].Assign(para);
  RefreshPreview();
}

// Lets the user pick an element by clicking its text in the sample. With -1, or an item outside
// the table, the selection stays as it was.
void TSetupForm::RichViewRVMouseDown(Qt::MouseButton Button, int ItemNo) {
  if (Button != Qt::LeftButton) return;
  const int element = ElementOfItem(ItemNo);
  if (element >= 0) ElementComboBox->setCurrentIndex(element);
  ElementComboBoxChange();
}

// The settings object holds the new values even when the file cannot be written; the
// error is shown and the dialog still ends with OK (the file is written again at exit).
void TSetupForm::ButtonSaveClick() {
  // Comes before Save, which writes what FSettings holds.
  StoreToConfig();
  try {
    FSettings.Save();
  } catch (const std::exception& Error) {
    ShowErrorBox(this, Error.what());
  }
  accept();
}

}  // namespace larderix
