SELECT e.name FROM emp e INNER JOIN dept d USING (id) CROSS JOIN num
