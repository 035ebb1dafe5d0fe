# Writes rcc's C++ output (IN) to OUT without its closing global object, whose constructor
# registers the resources when the library is loaded and whose destructor unregisters them when
# it is unloaded. Fails when rcc's output no longer ends that way.
file(READ "${IN}" _text)
string(FIND "${_text}" "namespace {\n   struct initializer {" _at REVERSE)
if(_at EQUAL -1)
  message(FATAL_ERROR "${IN}: rcc's load-time initializer not found")
endif()
string(SUBSTRING "${_text}" 0 ${_at} _text)
file(WRITE "${OUT}" "${_text}")
