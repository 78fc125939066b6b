# Installation and packaging rules.
install(TARGETS morvilka RUNTIME DESTINATION bin)
