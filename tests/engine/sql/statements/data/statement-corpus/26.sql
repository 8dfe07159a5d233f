UPDATE emp SET salary = salary + :raise, boss = (SELECT MIN(id) FROM dept) WHERE dept IN (SELECT id FROM dept WHERE city = 'oslo')
