; Storing a dynamic part needs one of the host's dynamic-modelling modules.
(:modules ("DYNAMIC_PARAMETRICS"))
