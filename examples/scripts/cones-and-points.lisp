; Countersunk screws in their cones, then more of them on points of the wall, all owned by the rig.
LoadStandardPart
(choose "normteile/screws/din7991-m6x20")
:besitzer (pick "/rig")
:con (pick "/rig/plate:h3.cone" "/rig/plate:h4.cone")
:next
:ae_flaeche (pick "/rig/wall:front")
(15 10 110) (15 50 110) (15 90 110)
:not_last
:z45
ok
(model)
