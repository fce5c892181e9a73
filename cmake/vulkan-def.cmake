# Writes a module-definition file for vulkan-1.dll listing every vk* function
# that the given Vulkan headers declare a prototype for. Functions the loader
# does not export are harmless: a delay-loaded import is only resolved when it
# is first called.
#   cmake -DOUTPUT=vulkan-1.def "-DHEADERS=a.h;b.h" -P vulkan-def.cmake
set(names "")
foreach(header IN LISTS HEADERS)
  file(READ ${header} text)
  string(REGEX MATCHALL "VKAPI_ATTR[^;]*VKAPI_CALL[ \t\r\n]+vk[A-Za-z0-9_]+[ \t\r\n]*\\(" prototypes
         "${text}")
  foreach(prototype IN LISTS prototypes)
    string(REGEX MATCH "vk[A-Za-z0-9_]+[ \t\r\n]*\\($" name "${prototype}")
    string(REGEX REPLACE "[ \t\r\n]*\\($" "" name "${name}")
    list(APPEND names ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "No vk* prototypes found in ${HEADERS}")
endif()
list(JOIN names "\n" exports)
file(WRITE ${OUTPUT} "LIBRARY vulkan-1.dll\nEXPORTS\n${exports}\n")
