; A row of four screws, 20 apart, from a row of a parametric entry.
LoadLinearStandardPart
(choose "normteile/screws/din933" "M6x20")
(pick "/rig/plate:h1.top")
:ri (direction (0 1 0))
:abstand 20
:anzahl 4
ok
(model)
