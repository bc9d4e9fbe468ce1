# packs the drawn objects into vyk.dat
