# The front end allocates only plain heap memory (no collector), so LeakSanitizer stays on:
# the failed-parse cases are what show that a broken text frees what it built.
set(_noleak OFF)
