SELECT id, name INTO MEMORY IMMEDIATE copy FROM emp WHERE id > 1 ORDER BY name; UPDATE copy SET name = 'x'; SELECT * FROM copy
