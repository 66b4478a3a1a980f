#pragma once

#include <string>

#include "base/result.h"

// The data folder a program works in: the folder that holds "Velmora" and "logged_data",
// which every relative path of the instrument's files and of a run's files starts from.
namespace data_folder {

// Makes `folder` the working directory, so this program and the acquisition children it
// starts read and write their files there. A folder that does not exist is made; one that
// cannot be made, entered or written is refused with the system's reason.
Status enter(const std::string& folder);

} // namespace data_folder
