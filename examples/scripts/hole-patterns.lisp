; A flange bearing on the matching bolt pattern: turned to its second alternative, then on the back.
LoadStandardPart
(choose "normteile/bearings/flange-204")
:pattern-face (pick "/rig/wall:front")
:alternative-lb
:wechseln-lb :on
ok

; A screw has no pattern of its own, so it fills every hole of the face.
LoadStandardPart
(choose "normteile/screws/din912-m6x20")
:pattern-face (pick "/rig/plate:top")
:alternative
ok

; The same for the holes of one feature pattern, from below.
LoadStandardPart
(choose "normteile/nuts/din934-m6")
:zvx-pattern-face (pick "/rig/plate:h1.wall" :at (80 20 1))
ok
(model)
