# The collector owns the managed objects of this area: LeakSanitizer would report every one.
set_property(TARGET ${AREA_TARGET} PROPERTY OLVEX_NO_LEAK_CHECK TRUE)
