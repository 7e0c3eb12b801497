# The managed GUI tests start the engine with its scripting runtime and the GUI module once, in their
# own program; the native core's tests make and drop the GUI state themselves.
olvex_split_tests(ImmediateGUIManagedTests Managed)
