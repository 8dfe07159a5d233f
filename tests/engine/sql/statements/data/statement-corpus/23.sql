SELECT name FROM emp WHERE salary > ALL (SELECT salary FROM emp WHERE dept = 20) OR dept = ANY (SELECT id FROM dept)
