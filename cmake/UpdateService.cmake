# Build settings of the maker's update service.
#
#   KORV_UPDATE_BASE_URL        https URL ending in "/"; empty: this build asks
#                               no update service (every check fails quietly)
#   KORV_UPDATE_PRODUCT_NUMBER  the product's number at the service
#   KORV_UPDATE_PUBLISHER       the publisher whose signature an installer needs
#   KORV_UPDATE_PUBLISHER_KEY   that publisher's Ed25519 public key, 64 hex
#                               digits; empty: no installer is ever trusted
#
# They are written into a generated header that only the two files reading
# them include, so changing one rebuilds little.
set(KORV_UPDATE_BASE_URL "" CACHE STRING "Base URL of the update service (https, ending in /)")
set(KORV_UPDATE_PRODUCT_NUMBER "1" CACHE STRING "Product number at the update service")
set(KORV_UPDATE_PUBLISHER "Velmor" CACHE STRING "Publisher that signs installers")
set(KORV_UPDATE_PUBLISHER_KEY "" CACHE STRING "Publisher's Ed25519 public key (64 hex digits)")

if(NOT KORV_UPDATE_BASE_URL STREQUAL "" AND NOT KORV_UPDATE_BASE_URL MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/([A-Za-z0-9._~%!$&'()*+,;=:@/-]*/)?$")
  message(FATAL_ERROR "KORV_UPDATE_BASE_URL must be an https URL ending in /: ${KORV_UPDATE_BASE_URL}")
endif()

if(NOT KORV_UPDATE_PRODUCT_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "KORV_UPDATE_PRODUCT_NUMBER must be decimal digits: ${KORV_UPDATE_PRODUCT_NUMBER}")
endif()

if(KORV_UPDATE_PUBLISHER STREQUAL "" OR KORV_UPDATE_PUBLISHER MATCHES "[\"\\\\]")
  message(FATAL_ERROR "KORV_UPDATE_PUBLISHER must be a non-empty name without quotes or backslashes")
endif()

if(NOT KORV_UPDATE_PUBLISHER_KEY STREQUAL "" AND NOT KORV_UPDATE_PUBLISHER_KEY MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "KORV_UPDATE_PUBLISHER_KEY must be hex digits")
endif()

string(LENGTH "${KORV_UPDATE_PUBLISHER_KEY}" korv_key_length)
if(NOT korv_key_length EQUAL 0 AND NOT korv_key_length EQUAL 64)
  message(FATAL_ERROR "KORV_UPDATE_PUBLISHER_KEY must be 64 hex digits (32 bytes)")
endif()

set(KORV_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/UpdateServiceSettings.h.in
               ${KORV_GENERATED_DIR}/UpdateServiceSettings.h @ONLY)
