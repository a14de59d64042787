# find_package(drvfiscal): the imported targets drvfiscal::drvepson and
# drvfiscal::drvhasar, each with lp_fiscal.h on its include path.
include("${CMAKE_CURRENT_LIST_DIR}/drvfiscalTargets.cmake")
