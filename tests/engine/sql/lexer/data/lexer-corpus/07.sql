SELECT
  a,
	имя = 'литерал'