@3 UPDATE emp SET id = 2 WHERE id = 1; @2 DELETE FROM dept WHERE id / 0 = 1; @2 UPDATE num SET k = nosuch; ALTER TABLE dept DROP COLUMN city
