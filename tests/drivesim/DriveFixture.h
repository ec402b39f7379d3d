#pragma once
// A drive on a clock the test sets by hand, from the built-in image, from
// image text, or from the built-in image with more lines after it.
#include <memory>
#include <string>

#include "tools/drivesim/Drive.h"
#include "tools/drivesim/DriveImage.h"

namespace simtest {

struct DriveFixture {
  double nowMs = 0;
  std::unique_ptr<drivesim::Drive> drive;
  std::string notes;  // FLASH-DIRTY and the like, one per line

  explicit DriveFixture(const std::string& imageText = {}, bool onBuiltIn = false) {
    drivesim::DriveImage image;
    if (imageText.empty() || onBuiltIn) {
      image = drivesim::BuiltInImage();
      if (onBuiltIn) drivesim::ParseImageText(imageText, "test.img", ".", image);
    } else {
      drivesim::ParseImageText(imageText, "test.img", ".", image);
    }
    drive = std::make_unique<drivesim::Drive>(
        image, [this] { return nowMs; }, 1);
    drive->note = [this](const std::string& tag, const std::string& data) { notes += tag + " " + data + "\n"; };
  }
};

}  // namespace simtest
