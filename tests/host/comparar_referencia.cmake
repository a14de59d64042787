# Compares docs/ordenes.md with what fiscalhost --ordenes --markdown writes.
#   cmake -DFISCALHOST=... -DDOCUMENTO=... -P comparar_referencia.cmake
execute_process(COMMAND ${FISCALHOST} --ordenes --markdown OUTPUT_VARIABLE escrito
                RESULT_VARIABLE estado)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "fiscalhost --ordenes --markdown ended with ${estado}")
endif()
file(READ ${DOCUMENTO} documento)
if(NOT escrito STREQUAL documento)
  message(FATAL_ERROR "${DOCUMENTO} differs from the reference of the orders in "
                      "common/referencia_ordenes.cpp; write it again with\n"
                      "  fiscalhost --ordenes --markdown > docs/ordenes.md")
endif()
