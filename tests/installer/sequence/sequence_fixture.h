// A fresh installer run on the headless face: the installation state, the configuration values
// and the document count as at program start.
#pragma once

#include <gtest/gtest.h>

#include "installer/config/config_values.h"
#include "installer/sequence/documents.h"
#include "installer/sequence/start_screen.h"
#include "tests/installer/installer_fixture.h"

class DriverTest : public InstallerScreenTest {
 protected:
  DriverTest() {
    reset_config_values();
    reset_missing_document_count();
  }
};
