# Every third-party library comes from Debian 12's packages (scripts/packages.txt).
set(QT_COMPONENTS Core Gui Network Concurrent)
if(QM_WITH_UI)
  list(APPEND QT_COMPONENTS Widgets Svg PrintSupport)
endif()
find_package(Qt6 REQUIRED COMPONENTS ${QT_COMPONENTS})
qt_standard_project_setup()
set(CMAKE_AUTOUIC OFF)  # no .ui files: windows are built in code

# Only the modules we use: Debian's highgui links Qt 5, which must never be
# loaded into this Qt 6 process.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs videoio photo calib3d features2d)
set(QM_OPENCV_LIBS opencv_core opencv_imgproc opencv_imgcodecs opencv_videoio opencv_photo opencv_calib3d opencv_features2d)

find_package(pugixml REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)

if(QM_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
