#pragma once
// A platform that runs nothing: it keeps what the builder hands it and
// answers a chosen error, so the program's assembly can be tested without a
// display.

#include <optional>
#include <string>

#include "shell/platform.h"

namespace sorn::test {

class FakePlatform final : public shell::Platform {
 public:
  explicit FakePlatform(std::string run_error = "no platform in this test")
      : run_error_(std::move(run_error)) {}

  Result<void> run(shell::AppParts parts, shell::AppContext context) override {
    this->parts = std::move(parts);
    this->context = std::move(context);
    return make_error(run_error_);
  }

  std::optional<shell::AppParts> parts;
  std::optional<shell::AppContext> context;

 private:
  std::string run_error_;
};

}  // namespace sorn::test
