SELECT CAST(x AS VARCHAR(30)), UPPER(m), SUBSTRING(name FROM 2 FOR 3), d + 1, TRIM(m) || 'z' FROM num, emp WHERE emp.id = num.k
