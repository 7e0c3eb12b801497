# The window tests start their own X server and set DISPLAY for the whole process.
olvex_split_tests(UIKitWindowTests Window)
