# The runtime-start test needs a process in which nothing started the runtime yet.
olvex_split_tests(ScriptingStartupTests Startup)
