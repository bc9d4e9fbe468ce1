Caligari V00.01ALH
PolH V0.02 Id 1 Parent 0 Size -1
World Vertices 3
0 0 0
1 0 0
0 1 0
Faces 1
Face verts 3 flags 0 mat 0
<0,0> <1,0> <2,0>
Mat1 V0.05 Id 2 Parent 1 Size -1
mat# 0
shader: phong  facet: auto40
rgb 9000000,0.5,-7
END  V1.00 Id 0 Parent 0 Size 0
