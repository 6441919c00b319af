; A turned rig with a plate: the model that the example scripts start from.
(model
  (assembly "rig" :origin (100 0 0) :u (0 1 0) :v (-1 0 0)
    (part "plate" :contents "plate"
      (face "top" :origin (0 0 10))
      (face "underside" :v (0 -1 0))
      (hole "h1" :origin (20 20 10) :diameter 6.6 :depth 10 :pattern "P1")
      (hole "h2" :origin (80 20 10) :diameter 6.6 :depth 10 :pattern "P1")
      (hole "h3" :origin (20 60 10) :diameter 6.6 :depth 10 :countersink 12.6)
      (hole "h4" :origin (80 60 10) :diameter 6.6 :depth 10 :countersink 12.6))
    ; It stands upright, with a bolt pattern for a flange bearing.
    (part "wall" :contents "wall" :origin (0 100 0) :v (0 0 1)
      (face "front" :origin (0 0 15))
      (face "back" :v (0 -1 0))
      (hole "shaft" :origin (50 60 15) :diameter 30 :depth 15)
      (hole "b1" :origin (18 28 15) :diameter 11 :depth 15)
      (hole "b2" :origin (82 28 15) :diameter 11 :depth 15)
      (hole "b3" :origin (82 92 15) :diameter 11 :depth 15)
      (hole "b4" :origin (18 92 15) :diameter 11 :depth 15)))
  (part "clamp" :contents "clamp" :origin (0 0 50)
    (relations "height = width / 2")
    (face "foot" :origin (0 0 -8) :v (0 -1 0)))
  (workplane "sketch" :origin (0 0 42)
    (profile (0 0) (20 0) (20 3) (3 3) (3 20) (0 20))))
