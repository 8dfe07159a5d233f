-- Tables and their rows, inserted through parameters.
CREATE TABLE dept (id INTEGER, name VARCHAR(20), city VARCHAR(20))
INSERT INTO dept VALUES (:id, :name, :city) <- 10, 'sales', 'oslo' | 20, 'research', 'bergen' | 30, 'ops', null | 40, 'empty', 'oslo'
CREATE TABLE emp (id INTEGER, name VARCHAR(20), dept INTEGER, salary INTEGER, boss INTEGER)
INSERT INTO emp VALUES (:id, :name, :dept, :salary, :boss) <- 1, 'ann', 10, 3000, null | 2, 'bob', 10, 2000, 1 | 3, 'cy', 20, 2500, 1 | 4, 'dee', 20, 2500, 3 | 5, 'eve', null, 1000, 3 | 6, 'fay', 30, null, 1 | 7, 'gus', 99, 1500, 2
CREATE TABLE num (k INTEGER)
INSERT INTO num VALUES (:k) <- 1 | 2 | 2 | 3 | null
CREATE TABLE two (k INTEGER)
INSERT INTO two VALUES (:k) <- 2 | 3 | 4
INSERT INTO two VALUES (5), (6)

-- A transaction kept and one rolled back (ROLLBACK covers database files only).
file: CREATE TABLE tx (k INTEGER)
file: START TRANSACTION ~> BEGIN
file: INSERT INTO tx VALUES (:k) <- 1 | 2
file: COMMIT
file: START TRANSACTION ~> BEGIN
file: INSERT INTO tx VALUES (:k) <- 3
file: ROLLBACK
file: SELECT k FROM tx ORDER BY k
file: DROP TABLE tx

-- One table: conditions and ORDER BY by name, number and unselected column, both ways over nulls.
SELECT name, salary FROM emp WHERE salary >= 2000 AND dept = 10
SELECT name FROM emp WHERE name LIKE '%e%'
SELECT name FROM emp ORDER BY salary, name
SELECT name FROM emp ORDER BY salary DESC, name
SELECT name, salary FROM emp ORDER BY 2 DESC, 1
SELECT name FROM emp ORDER BY boss DESC, id
SELECT id, salary + 100 AS raised FROM emp WHERE boss IS NULL OR boss = 3 ORDER BY raised
SELECT DISTINCT dept FROM emp
SELECT DISTINCT salary FROM emp WHERE salary IS NOT NULL ORDER BY salary DESC

-- Joins: every kind, extra ON conditions, comma lists, self joins and derived tables.
SELECT e.name, d.name FROM emp e JOIN dept d ON e.dept = d.id ORDER BY e.name
SELECT e.name, d.name FROM emp e INNER JOIN dept d ON e.dept = d.id AND d.city = 'oslo'
SELECT e.name, d.name FROM emp e LEFT JOIN dept d ON e.dept = d.id ORDER BY e.name
SELECT e.name, d.name FROM emp e LEFT OUTER JOIN dept d ON e.dept = d.id AND e.salary > 2000
SELECT e.name, d.name FROM emp e RIGHT JOIN dept d ON e.dept = d.id
SELECT e.name, d.name FROM emp e RIGHT JOIN dept d ON e.dept = d.id AND e.salary < 2500
SELECT e.name, d.name FROM emp e FULL OUTER JOIN dept d ON e.dept = d.id
SELECT e.name, d.name FROM emp e FULL JOIN dept d ON e.dept = d.id AND d.city = 'oslo'
SELECT e.name, d.city FROM emp e, dept d WHERE e.dept = d.id AND e.salary > 2000
SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY e.name
SELECT COUNT(*) FROM emp CROSS JOIN dept
SELECT n.k, t.k FROM num n JOIN two t ON n.k = t.k
SELECT s.name FROM (SELECT name, salary FROM emp WHERE salary > 2000) s ORDER BY s.name
SELECT s.dept, d.name FROM (SELECT dept, COUNT(*) AS c FROM emp GROUP BY dept) s JOIN dept d ON s.dept = d.id WHERE s.c > 1
SELECT e.name FROM emp e, dept d WHERE e.dept = d.id AND d.id = 10 AND d.id = e.boss
SELECT e.name FROM emp e JOIN dept d ON e.dept = d.id AND e.salary = d.id
SELECT id FROM dept WHERE id = 10

-- ORDER BY over same-named columns of two aliases: by number, by qualified name, with
-- expressions, DISTINCT, grouping, TOP and UNION, in a derived table too.
SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 2, 1
SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 2 DESC, 1 DESC
SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY b.name DESC, e.name
SELECT b.name, e.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 1, 2
SELECT e.name, d.name FROM emp e JOIN dept d ON e.dept = d.id ORDER BY 2 DESC, 1
SELECT e.id, b.id FROM emp e, emp b WHERE e.boss = b.id ORDER BY 2 DESC, 1
SELECT e.name || '-' || b.name AS pair, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 2, 1 DESC
SELECT e.id + 0, b.id + 0, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 2 DESC, 1
SELECT DISTINCT e.dept, b.dept FROM emp e JOIN emp b ON e.boss = b.id WHERE e.dept IS NOT NULL ORDER BY 2, 1 DESC
SELECT e.boss, b.dept, COUNT(*) FROM emp e JOIN emp b ON e.boss = b.id GROUP BY e.boss, b.dept ORDER BY 2 DESC, 1
SELECT TOP 3 e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 2 DESC, 1 ~> SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id ORDER BY 2 DESC, 1 LIMIT 3
SELECT * FROM (SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id) s ORDER BY 2, 1
SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id UNION SELECT name, name FROM dept ORDER BY 2, 1
SELECT e.name, b.name FROM emp e JOIN emp b ON e.boss = b.id UNION ALL SELECT name, city FROM dept WHERE city IS NOT NULL ORDER BY 2 DESC, 1

-- A derived table shows its selected columns under its alias only: the outer query's
-- own table of the same name is not ambiguous with the one inside, a column the
-- subquery does not select is the outer table's, and names of the inside are unknown
-- outside; the subquery's own subqueries still see its tables.
SELECT emp.name, s.name FROM (SELECT id, name FROM emp) s, emp WHERE s.id = emp.boss ORDER BY 1
SELECT emp.name FROM (SELECT id FROM emp WHERE salary > 2000) s, emp WHERE emp.id = s.id ORDER BY 1
SELECT emp.name, s.name FROM (SELECT id, name FROM emp) s JOIN emp ON s.id = emp.boss ORDER BY 1
SELECT emp.name, s.name FROM emp JOIN (SELECT id, name FROM emp) s ON emp.boss = s.id ORDER BY 1
SELECT e.name, s.name FROM (SELECT e.id, e.name FROM emp e) s, emp e WHERE s.id = e.boss ORDER BY 1
SELECT emp.name, s.c FROM (SELECT boss, COUNT(*) AS c FROM emp GROUP BY boss) s, emp WHERE s.boss = emp.id ORDER BY 1
SELECT name, salary FROM (SELECT id FROM emp) s, emp WHERE s.id = emp.boss ORDER BY 1
SELECT name FROM (SELECT id, boss FROM emp) s JOIN emp ON s.boss = emp.id ORDER BY 1
SELECT s.* FROM (SELECT id, name FROM emp WHERE id < 3) s, dept d WHERE d.id = 10 ORDER BY 1
SELECT * FROM (SELECT name, salary + 1 AS raised FROM emp WHERE id < 4) s ORDER BY 1
SELECT * FROM (SELECT * FROM emp WHERE id < 4) s ORDER BY 1
SELECT s.name, s.n FROM (SELECT name, (SELECT COUNT(*) FROM dept WHERE dept.id = emp.dept) AS n FROM emp) s ORDER BY 1
SELECT s.name FROM (SELECT e.name FROM emp e WHERE EXISTS (SELECT * FROM dept d WHERE d.id = e.dept AND d.city = 'oslo')) s ORDER BY 1
SELECT emp.name FROM (SELECT name FROM emp) s !> Cannot find field name - Native error: 10305
SELECT e.name FROM (SELECT e.name FROM emp e) s !> Cannot find field name - Native error: 10305
SELECT salary FROM (SELECT id FROM emp) s !> Cannot find field salary - Native error: 10305
SELECT salary FROM (SELECT id FROM emp ORDER BY salary) s !> Cannot find field salary - Native error: 10305

-- A derived table with TOP, or of a set operation, gives only its own rows: the outer
-- ORDER BY, WHERE, grouping, DISTINCT and joins work on them, never below its TOP nor
-- on one input of its UNION.
SELECT s.id FROM (SELECT TOP 3 id FROM emp ORDER BY id) s ORDER BY 1 DESC ~> SELECT s.id FROM (SELECT id FROM emp ORDER BY id LIMIT 3) s ORDER BY 1 DESC
SELECT s.name, s.salary FROM (SELECT TOP 3 name, salary FROM emp ORDER BY salary DESC, name) s ORDER BY 2, 1 ~> SELECT s.name, s.salary FROM (SELECT name, salary FROM emp ORDER BY salary DESC, name LIMIT 3) s ORDER BY 2, 1
SELECT s.id FROM (SELECT TOP 3 id, dept FROM emp ORDER BY id DESC) s WHERE s.dept IS NOT NULL ORDER BY 1 ~> SELECT s.id FROM (SELECT id, dept FROM emp ORDER BY id DESC LIMIT 3) s WHERE s.dept IS NOT NULL ORDER BY 1
SELECT s.name FROM (SELECT TOP 4 name, salary FROM emp ORDER BY id) s WHERE s.salary < 2600 ORDER BY 1 DESC ~> SELECT s.name FROM (SELECT name, salary FROM emp ORDER BY id LIMIT 4) s WHERE s.salary < 2600 ORDER BY 1 DESC
SELECT s.id FROM (SELECT TOP 2, 3 id, boss FROM emp ORDER BY id) s WHERE s.boss = 3 ORDER BY 1 DESC ~> SELECT s.id FROM (SELECT id, boss FROM emp ORDER BY id LIMIT 2 OFFSET 2) s WHERE s.boss = 3 ORDER BY 1 DESC
SELECT s.dept, COUNT(*) FROM (SELECT TOP 4 dept FROM emp ORDER BY id DESC) s GROUP BY s.dept ORDER BY 2 DESC, 1 ~> SELECT s.dept, COUNT(*) FROM (SELECT dept FROM emp ORDER BY id DESC LIMIT 4) s GROUP BY s.dept ORDER BY 2 DESC, 1
SELECT DISTINCT s.salary FROM (SELECT TOP 5 salary FROM emp ORDER BY id) s ORDER BY 1 DESC ~> SELECT DISTINCT s.salary FROM (SELECT salary FROM emp ORDER BY id LIMIT 5) s ORDER BY 1 DESC
SELECT s.name, d.name FROM (SELECT TOP 3 name, dept FROM emp ORDER BY salary DESC, id) s JOIN dept d ON s.dept = d.id ORDER BY 1 ~> SELECT s.name, d.name FROM (SELECT name, dept FROM emp ORDER BY salary DESC, id LIMIT 3) s JOIN dept d ON s.dept = d.id ORDER BY 1
SELECT s.name, d.city FROM (SELECT TOP 4 name, dept FROM emp ORDER BY id) s LEFT JOIN dept d ON s.dept = d.id WHERE d.city IS NOT NULL ORDER BY 1 DESC ~> SELECT s.name, d.city FROM (SELECT name, dept FROM emp ORDER BY id LIMIT 4) s LEFT JOIN dept d ON s.dept = d.id WHERE d.city IS NOT NULL ORDER BY 1 DESC

SELECT k FROM (SELECT k FROM num UNION ALL SELECT k FROM two) s WHERE k > 2 ORDER BY 1
SELECT k FROM (SELECT k FROM two UNION ALL SELECT k FROM num) s WHERE k > 2 AND s.k < 5 ORDER BY 1
SELECT k FROM (SELECT k FROM num UNION SELECT k FROM two) s WHERE k < 3 ORDER BY 1 DESC
SELECT k FROM (SELECT k FROM num INTERSECT SELECT k FROM two) s WHERE k <> 2
SELECT k FROM (SELECT k FROM num WHERE k > 1 EXCEPT SELECT k FROM two WHERE k > 2) s WHERE k < 3 ORDER BY 1

-- A LARGEINT against a real constant compares as a double, with and without an index
-- (SQLite compares the integer exactly, so our counts stand here).
CREATE TABLE big (l LARGEINT) ~> CREATE TABLE big (l INTEGER)
INSERT INTO big VALUES (9007199254740993), (9007199254740992), (5), (-9007199254740993)
SELECT COUNT(*) FROM big WHERE l = 9007199254740993.0 => 2
SELECT COUNT(*) FROM big WHERE l > 9007199254740992.0 => 0
SELECT COUNT(*) FROM big WHERE l <= -9007199254740992.0 => 1
SELECT COUNT(*) FROM big WHERE l = 5.0
SELECT COUNT(*) FROM big WHERE l = 9007199254740993
CREATE INDEX ibig ON big (l)
SELECT COUNT(*) FROM big WHERE l = 9007199254740993.0 => 2
SELECT COUNT(*) FROM big WHERE l > 9007199254740992.0 => 0
SELECT COUNT(*) FROM big WHERE l <= -9007199254740992.0 => 1
SELECT COUNT(*) FROM big WHERE l = 5.0
SELECT COUNT(*) FROM big WHERE l = 9007199254740993
DROP TABLE big
SELECT s.salary FROM (SELECT id FROM emp ORDER BY salary DESC) s !> Cannot find field salary - Native error: 10305
SELECT * FROM (SELECT id FROM emp ORDER BY salary) s ORDER BY 1
SELECT s.* FROM (SELECT id, name FROM emp ORDER BY salary DESC) s ORDER BY 1
SELECT * FROM (SELECT name FROM emp ORDER BY salary) s, dept WHERE dept.id = 10 ORDER BY 1
SELECT * FROM (SELECT id, salary FROM emp ORDER BY salary) s ORDER BY 1
SELECT * FROM (SELECT id FROM emp ORDER BY id DESC) s ORDER BY 1
SELECT DISTINCT dept FROM (SELECT dept, salary FROM emp ORDER BY salary) s ORDER BY 1
SELECT s.k FROM (SELECT id AS k FROM emp ORDER BY salary) s ORDER BY k DESC
SELECT dept, MAX(salary) FROM (SELECT dept, salary FROM emp ORDER BY name) s GROUP BY dept ORDER BY 1
SELECT id FROM (SELECT id FROM emp ORDER BY salary) s UNION SELECT k FROM two ORDER BY 1
SELECT * FROM (SELECT id, salary FROM emp ORDER BY salary DESC) s WHERE s.salary > 2000 ORDER BY 1
SELECT * FROM (SELECT id, salary * 2 AS d FROM emp ORDER BY salary) s ORDER BY 1
SELECT * FROM (SELECT id AS k FROM emp ORDER BY k DESC) s ORDER BY 1
SELECT a.id, b.id FROM (SELECT id FROM emp ORDER BY salary) a JOIN (SELECT id FROM emp ORDER BY name) b ON a.id = b.id ORDER BY 1
SELECT * FROM (SELECT dept, COUNT(*) AS c FROM emp GROUP BY dept ORDER BY c DESC) s ORDER BY 1
SELECT * FROM (SELECT DISTINCT dept FROM emp ORDER BY dept DESC) s ORDER BY 1
SELECT * FROM (SELECT id, name FROM emp ORDER BY name DESC) s WHERE id IN (SELECT boss FROM emp) ORDER BY 2
SELECT s.name FROM (SELECT name, salary FROM emp ORDER BY salary DESC) s ORDER BY s.salary, 1
SELECT s.* FROM (SELECT dept, COUNT(*) AS c FROM emp GROUP BY dept) s ORDER BY 1
SELECT s.* FROM (SELECT id, salary + 1 AS raised FROM emp WHERE id < 4) s ORDER BY 1
SELECT s.*, d.name FROM (SELECT id AS k, id * 10 AS dk FROM emp WHERE id < 3) s, dept d WHERE d.id = s.dk ORDER BY 1
SELECT COUNT(*) FROM (SELECT name FROM emp) s NATURAL JOIN emp
SELECT COUNT(*) FROM (SELECT id AS k FROM emp) s NATURAL JOIN dept

-- Grouping, every aggregate, HAVING.
SELECT dept, COUNT(*), COUNT(salary), SUM(salary), MIN(salary), MAX(salary) FROM emp GROUP BY dept
SELECT dept, AVG(salary) FROM emp GROUP BY dept
SELECT dept, COUNT(*) FROM emp GROUP BY dept HAVING COUNT(*) > 1
SELECT dept, SUM(salary) FROM emp WHERE salary > 1000 GROUP BY dept HAVING SUM(salary) > 2000 ORDER BY dept
SELECT COUNT(*), SUM(salary), MIN(name), MAX(name) FROM emp
SELECT COUNT(*), SUM(salary), AVG(salary) FROM emp WHERE salary > 99999
SELECT COUNT DISTINCT (salary) FROM emp ~> SELECT COUNT(DISTINCT salary) FROM emp
SELECT d.name, COUNT(e.id) FROM dept d LEFT JOIN emp e ON e.dept = d.id GROUP BY d.name ORDER BY d.name
SELECT DISTINCT COUNT(*) FROM emp GROUP BY dept

-- TOP n, m as LIMIT n OFFSET m - 1.
SELECT TOP 3 name FROM emp ORDER BY name ~> SELECT name FROM emp ORDER BY name LIMIT 3
SELECT TOP 2, 3 name FROM emp ORDER BY name ~> SELECT name FROM emp ORDER BY name LIMIT 2 OFFSET 2
SELECT TOP 2 dept, COUNT(*) FROM emp GROUP BY dept ORDER BY 2 DESC, 1 ~> SELECT dept, COUNT(*) FROM emp GROUP BY dept ORDER BY 2 DESC, 1 LIMIT 2

-- Set operations; INTERSECT ALL and EXCEPT ALL, which SQLite lacks, with their rows.
SELECT k FROM num UNION SELECT k FROM two
SELECT k FROM num UNION ALL SELECT k FROM two
SELECT k FROM num INTERSECT SELECT k FROM two
SELECT k FROM num EXCEPT SELECT k FROM two
SELECT k FROM num MINUS SELECT k FROM two ~> SELECT k FROM num EXCEPT SELECT k FROM two
SELECT k FROM num UNION SELECT k FROM two ORDER BY 1 DESC
SELECT k FROM num WHERE k > 1 INTERSECT ALL SELECT k FROM two => 2 / 2 / 3
SELECT k FROM num WHERE k > 0 EXCEPT ALL SELECT k FROM two WHERE k = 2 => 1 / 3
SELECT name FROM emp WHERE dept = 10 UNION SELECT name FROM dept WHERE city = 'oslo'

-- Subqueries: scalar, IN, EXISTS, correlated, ANY and ALL.
SELECT name FROM emp WHERE salary = (SELECT MAX(salary) FROM emp)
SELECT name FROM emp WHERE dept IN (SELECT id FROM dept WHERE city = 'oslo')
SELECT name FROM emp WHERE dept NOT IN (SELECT id FROM dept WHERE city IS NULL)
SELECT d.name FROM dept d WHERE EXISTS (SELECT * FROM emp e WHERE e.dept = d.id)
SELECT d.name FROM dept d WHERE NOT EXISTS (SELECT * FROM emp e WHERE e.dept = d.id)
SELECT e.name, (SELECT d.name FROM dept d WHERE d.id = e.dept) FROM emp e
SELECT name FROM emp e WHERE salary > (SELECT AVG(salary) FROM emp x WHERE x.dept = e.dept)
SELECT name FROM emp WHERE salary > ALL (SELECT salary FROM emp WHERE dept = 20) => ann
SELECT name FROM emp WHERE salary < ANY (SELECT salary FROM emp WHERE dept = 20) => bob / eve / gus
SELECT name FROM emp WHERE salary > ALL (SELECT salary FROM emp WHERE dept = 77) => ann / bob / cy / dee / eve / fay / gus

-- Data changes, with parameters and subqueries; their counts compared. Each VALUES
-- row's subqueries run as that row is inserted (SQLite reads the table once for all
-- rows, so it runs the same rows as one INSERT ... SELECT).
UPDATE emp SET salary = salary + :raise WHERE dept = :dept <- 10, 20 | 5, 99
UPDATE emp SET boss = (SELECT MIN(id) FROM emp) WHERE boss IS NULL
UPDATE emp SET dept = 30 WHERE dept IN (SELECT id FROM dept WHERE city = 'bergen')
DELETE FROM num WHERE k = :k <- 2 | 7
DELETE FROM two WHERE k NOT IN (SELECT k FROM num WHERE k IS NOT NULL)
SELECT id, name, dept, salary, boss FROM emp ORDER BY id
SELECT k FROM num
SELECT k FROM two
INSERT INTO two VALUES ((SELECT MAX(k) FROM two) + 1)
INSERT INTO two (k) VALUES ((SELECT MAX(k) FROM two) + 1), ((SELECT MAX(k) FROM two) + 1) ~> INSERT INTO two (k) SELECT MAX(k) + 1 FROM two UNION ALL SELECT MAX(k) + 2 FROM two
INSERT INTO two VALUES ((SELECT COUNT(*) FROM dept WHERE city = 'oslo')), ((SELECT MIN(id) FROM emp) + 100)
SELECT k FROM two

-- Text columns: a memo's text through the string functions (a null counts as empty text
-- in a concatenation); empty text stored as null on both sides, which only IS NULL
-- tells apart.
CREATE TABLE notes (id INTEGER, m MEMO, t VARCHAR(20))
INSERT INTO notes VALUES (:id, :m, :t) <- 1, 'Some text ', 'x' | 2, null, '' | 3, '', 'Y'
SELECT id, UPPER(m), LOWER(t), TRIM(m) || 'z', SUBSTRING(m FROM 2 FOR 3) FROM notes ~> SELECT id, UPPER(m), LOWER(t), COALESCE(TRIM(m), '') || 'z', SUBSTR(m, 2, 3) FROM notes
SELECT id, t FROM notes
SELECT id FROM notes WHERE t IS NULL => 2
SELECT COUNT(t), COUNT(m) FROM notes => 2|1

-- Where the dialects differ, our rows: a column compared with a null constant takes
-- two nulls as equal and a null as lower than every value, with an index or without;
-- IN and NOT IN match no null candidate, so NOT IN holds for a value found nowhere else;
-- NATURAL and USING joins show both key columns; an ambiguous column is the left one;
-- set operations pair columns by position, dropping extra left ones, or by name with
-- CORRESPONDING; MIN and MAX of text ignore case and keep the first of equals;
-- COUNT(DISTINCT x) is refused; LASTAUTOINC, which SQLite lacks, gives the last value
-- the inserts gave; a table is never renamed to an empty or blank name.
SELECT k FROM num WHERE NOT (k = NULL) => 1 / 3
SELECT k FROM num WHERE k = NULL OR NOT (k <> NULL) => null
SELECT k FROM num WHERE k >= NULL => 1 / 3 / null
SELECT k FROM num WHERE k < NULL => -
SELECT k FROM num WHERE NULL < k => 1 / 3
SELECT k FROM num WHERE k NOT IN (1, NULL) => 3
SELECT k FROM num WHERE k IN (1, NULL)
SELECT k FROM two WHERE k NOT IN (SELECT k FROM num WHERE k <> 3 OR k IS NULL) => 2 / 3 / 4 / 5 / 6 / 101
CREATE INDEX inum ON num (k)
SELECT k FROM num WHERE k = NULL => null
SELECT k FROM num WHERE k > NULL => 1 / 3
SELECT k FROM num WHERE k <= NULL => null
SELECT k FROM num WHERE k NOT IN (3, NULL) => 1
CREATE TABLE na (id INTEGER, a VARCHAR(20))
CREATE TABLE nb (id INTEGER, b VARCHAR(20))
INSERT INTO na VALUES (:id, :a) <- 1, 'x' | 2, 'y' | 3, 'Z' | 4, 'z' | 5, 'X'
INSERT INTO nb VALUES (:id, :b) <- 2, 'p' | 3, 'q' | 6, 'r'
SELECT * FROM na NATURAL JOIN nb => 2|y|2|p / 3|Z|3|q
SELECT * FROM na JOIN nb USING (id) => 2|y|2|p / 3|Z|3|q
SELECT id, b FROM na, nb WHERE b = 'r' => 1|r / 2|r / 3|r / 4|r / 5|r
SELECT id, a FROM na UNION SELECT id FROM nb => 1 / 2 / 3 / 4 / 5 / 6
SELECT id, a FROM na WHERE id < 3 UNION CORRESPONDING SELECT b, id FROM nb => 1 / 2 / 3 / 6
SELECT a, id FROM na WHERE id < 3 EXCEPT CORRESPONDING SELECT b, id, 'y' AS a FROM nb => x|1
SELECT id, a FROM na UNION CORRESPONDING BY (id) SELECT b, id FROM nb => 1 / 2 / 3 / 4 / 5 / 6
SELECT MIN(a), MAX(a) FROM na => x|Z
SELECT COUNT(DISTINCT salary) FROM emp !> Argument expected for function 'COUNT' at line 1, column 14 - Native error: 30102
CREATE TABLE ai (id AUTOINC, v INTEGER)
INSERT INTO ai (v) VALUES (:v) <- 10 | 20
SELECT LASTAUTOINC(ai, id), v FROM ai => 2|10 / 2|20
ALTER TABLE ai RENAME TO '' !> Error altering table: 'Invalid table name '' - Native error: 30607' - Native error: 30265
RENAME TABLE ai TO " " !> Error altering table: 'Invalid table name ' ' - Native error: 30607' - Native error: 30265
SELECT v FROM ai
DROP TABLE ai
DROP TABLE na
DROP TABLE nb
DROP TABLE notes

DROP TABLE emp
DROP TABLE dept
DROP TABLE num
DROP TABLE two

-- A second schema: joins, grouping and set operations over another pair of tables, and
-- rows copied by INSERT ... SELECT and SELECT INTO. DROP of a missing table does nothing.
CREATE TABLE emp (id INTEGER, name VARCHAR(20), dept INTEGER, salary INTEGER)
CREATE TABLE dept (id INTEGER, title VARCHAR(20))
INSERT INTO emp VALUES (1, 'ann', 10, 300), (2, 'bob', 10, 200), (3, 'cid', 20, 250), (4, 'dan', null, 100)
INSERT INTO emp VALUES (5, 'eve', 20, 250), (6, 'fay', 30, 400)
INSERT INTO dept VALUES (10, 'sales'), (20, 'tech'), (40, 'empty')
SELECT * FROM emp
SELECT name, salary FROM emp WHERE salary >= 250
SELECT name FROM emp ORDER BY salary DESC, name
SELECT name, dept FROM emp WHERE dept IS NOT NULL ORDER BY 2, 1
SELECT name FROM emp ORDER BY id DESC
SELECT e.name, d.title FROM emp e, dept d WHERE e.dept = d.id
SELECT e.name, d.title FROM emp e JOIN dept d ON e.dept = d.id AND e.salary > 200
SELECT e.name, d.title FROM emp e LEFT JOIN dept d ON e.dept = d.id
SELECT e.name, d.title FROM emp e RIGHT JOIN dept d ON e.dept = d.id
SELECT e.name, d.title FROM emp e FULL OUTER JOIN dept d ON e.dept = d.id
SELECT e.name, d.title FROM emp e CROSS JOIN dept d WHERE d.id = 40
SELECT x.name FROM (SELECT name, salary FROM emp WHERE salary > 200) x WHERE x.salary < 400
SELECT dept, COUNT(*), SUM(salary), MIN(name), MAX(salary) FROM emp GROUP BY dept
SELECT dept, COUNT(*) FROM emp GROUP BY dept HAVING COUNT(*) > 1
SELECT COUNT(*), SUM(salary) FROM emp
SELECT DISTINCT salary FROM emp
SELECT DISTINCT dept, salary FROM emp WHERE dept > 10
SELECT id, salary * 2 + 1 FROM emp WHERE id < 4
SELECT dept FROM emp UNION SELECT id FROM dept
SELECT dept FROM emp UNION ALL SELECT id FROM dept
SELECT dept FROM emp INTERSECT SELECT id FROM dept
SELECT id FROM dept EXCEPT SELECT dept FROM emp
SELECT name FROM emp WHERE dept = 10 UNION SELECT title FROM dept ORDER BY 1
SELECT TOP 2 name FROM emp ORDER BY salary DESC ~> SELECT name FROM emp ORDER BY salary DESC LIMIT 2
SELECT TOP 2, 3 id FROM emp ORDER BY id ~> SELECT id FROM emp ORDER BY id LIMIT 2 OFFSET 2
SELECT a.id, b.id FROM emp a, emp b WHERE a.id = b.id AND a.id < 3 ORDER BY 1
SELECT dept, id FROM emp ORDER BY dept, id
SELECT id FROM emp ORDER BY dept DESC, salary, id
SELECT d.title, COUNT(*) FROM dept d LEFT JOIN emp e ON e.dept = d.id GROUP BY d.title
SELECT e.name FROM emp e INNER JOIN dept d USING (id)
INSERT INTO dept SELECT id + 100, name FROM emp WHERE id < 3
INSERT INTO dept (title, id) SELECT name, id + 200 FROM emp WHERE salary > 1000
SELECT * FROM dept
SELECT id INTO top_paid FROM emp WHERE salary >= 300 ~> CREATE TABLE top_paid AS SELECT id FROM emp WHERE salary >= 300
SELECT id FROM top_paid ORDER BY id
SELECT name, salary INTO top_paid FROM emp WHERE dept = 10 ~> DROP TABLE top_paid; CREATE TABLE top_paid AS SELECT name, salary FROM emp WHERE dept = 10
SELECT name, salary FROM top_paid
SELECT TOP 1 name FROM emp WHERE salary > 1000 ~> SELECT name FROM emp WHERE salary > 1000 LIMIT 1
DROP TABLE top_paid
DROP TABLE nosuch => -
DROP TABLE emp
DROP TABLE dept
