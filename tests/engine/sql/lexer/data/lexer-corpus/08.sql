ab--x
cd ab/*x*/cd 1/*x*/0 Name--x
FROM a /* never closed