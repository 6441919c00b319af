; A bolt in two holes, with room for a washer under its head.
kx-catalog-laden-dialog :neu :on
(choose "firma/bolt")
(pick "/rig/plate:h1.top" "/rig/plate:h2.top")
:abst 1.6
(panel)
ok
(model)
