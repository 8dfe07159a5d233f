#pragma once
// The engine's design-time flag: set by the component layer when an engine component is
// made by an owner that a form designer is designing, never cleared. While it is set,
// a table without fields reports its record size instead of failing, and the in-memory
// engines and the disk page manager relax their checks for design work.

namespace qdb {

bool EngineDesignMode();
void SetEngineDesignMode(bool Value);

}  // namespace qdb
