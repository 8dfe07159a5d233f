SELECT s.dept, s.c FROM (SELECT dept, COUNT(*) AS c FROM emp GROUP BY dept) s, dept WHERE s.dept = dept.id
