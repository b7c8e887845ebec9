# What `cmake --install build --prefix P` puts in place, and the Debian
# package `cpack -G DEB` (run in build/) makes of it:
#   P/bin/korvo, P/bin/dorn, P/bin/kestrin   korvo starts the engine and the
#                                            solver from its own folder
#   P/share/korvo/examples/                  the bundled working folders
#   P/share/korvo/doc/                       README, user guide, option
#                                            reference, pictures
install(TARGETS korvo dorn kestrin RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/korvo/examples
        PATTERN tests EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/korvo/doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/korvo/doc)

set(CPACK_PACKAGE_NAME korvo)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "korvo developers")
set(CPACK_PACKAGE_CONTACT "korvo developers <korvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "soil parameters from triaxial tests: genetic search, finite-element solver, workbench")
set(CPACK_PACKAGE_DESCRIPTION
    "korvo identifies the 18 parameters of a Mohr-Coulomb hardening/softening soil model from triaxial\ntests: dorn (genetic algorithm) proposes candidates, kestrin (axisymmetric finite elements)\nsimulates the specimen, korvo scores them, polishes the best by least squares and reports\nhow well the data determine each parameter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries (Qt 6 Widgets and Svg, Ceres, the C++ runtime) are
# found by dpkg-shlibdeps; Qt's platform plugins (the window's xcb, the
# batch pictures' offscreen) and a font for the charts' text are not
# libraries the programs link, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
include(CPack)

# The rules above, tried: an installation into a fresh prefix identifies the
# installed example with the installed programs alone.
add_test(NAME install.prefix COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/install_prefix_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install.prefix PROPERTIES LABELS install TIMEOUT 300)
