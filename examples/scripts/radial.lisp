; A circle of six screws around the shaft hole of the wall.
LoadRadialStandardPart
(choose "normteile/screws/din912-m6x20")
:ae_flaeche (pick "/rig/wall:front")
(15 50 85)
:achse (axis (15 50 60) (1 0 0))
:winkel 60
:anzahl 6
ok
(model)
