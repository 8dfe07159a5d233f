SELECT name, (SELECT d.name FROM dept d WHERE d.id = e.dept) FROM emp e WHERE EXISTS (SELECT * FROM num WHERE k = e.id)
