#pragma once
// The board's three configuration files, read only: their record layouts,
// the start-up readers and the fatal box shown when one cannot be read.
#include <cstdint>
#include <string_view>

#include "ui/program_state.h"

namespace shell {

constexpr uint8_t kSystemFileCode = 1;
constexpr uint8_t kNodeFileCode = 2;
constexpr uint8_t kAreaFileCode = 3;

constexpr uint32_t kSystemRecordSize = 256;
constexpr uint32_t kNodeRecordSize = 512;
constexpr uint32_t kAreaRecordSize = 256;

ui::SystemRecord DecodeSystemRecord(const uint8_t* bytes);
ui::NodeRecord DecodeNodeRecord(const uint8_t* bytes);
ui::AreaRecord DecodeAreaRecord(const uint8_t* bytes);

void ReadNodeRecord();
void ReadSystemRecord();
void CountAreas();
[[noreturn]] void FatalConfigError(uint8_t code);

}  // namespace shell
