SELECT e.name, d.city FROM emp e FULL OUTER JOIN dept d ON e.dept = d.id WHERE d.city IS NULL OR e.boss = 1
