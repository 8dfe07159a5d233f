SELECT dept, COUNT(*), COUNT DISTINCT (salary), SUM(salary), AVG(salary), MIN(name), MAX(name) FROM emp GROUP BY dept HAVING COUNT(*) > 1 ORDER BY 2 DESC
