// Every answer the installer's dialog can take from an answer file, with its valid values.
#pragma once

#include <vector>

#include "installer/dialog/answer_file.h"

std::vector<AnswerKey> installer_answer_keys();
