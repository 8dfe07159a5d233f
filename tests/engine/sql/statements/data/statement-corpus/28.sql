INSERT INTO num (k, m) SELECT id, name FROM emp WHERE name LIKE '%b%'; SELECT k, m, n FROM num ORDER BY n DESC
