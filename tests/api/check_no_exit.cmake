# The library must not import any function that ends the process.
execute_process(COMMAND nm -D --undefined-only ${LIB}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
foreach(fn exit _exit _Exit abort quick_exit)
  if(out MATCHES "[ \t]U ${fn}(@[^\n]*)?\n")
    message(FATAL_ERROR "the library imports ${fn}")
  endif()
endforeach()
message(STATUS "no process-ending imports")
