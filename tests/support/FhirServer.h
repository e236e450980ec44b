#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace tessel::test {

// fhir_server.js (@medplum/fhir-router over its in-memory repository) in a process of its own,
// keeping what it holds and the requests it had in a folder; stopped when it goes. Started again
// on the same folder and port, it holds what it held. Started before any thread of the test.
class FhirServer {
 public:
  using Json = nlohmann::json;

  FhirServer(const std::filesystem::path& dir, std::vector<std::string> options = {})
      : dir_(dir), options_(std::move(options)) {
    std::filesystem::create_directories(dir_);
    Start();
  }
  ~FhirServer() { Stop(); }
  FhirServer(const FhirServer&) = delete;
  FhirServer& operator=(const FhirServer&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  // Stops it and starts it again on its port with the options given.
  void Restart(std::vector<std::string> options) {
    Stop();
    options_ = std::move(options);
    Start();
  }

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/fhir"; }

  // Each request it had, as logged: method, path, authorization, body, status, answer.
  std::vector<Json> Requests() const {
    std::vector<Json> requests;
    const auto log = dir_ / "requests.log";
    if (!std::filesystem::exists(log)) return requests;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) requests.push_back(Json::parse(line));
    }
    return requests;
  }
  // The transactions posted to it, answered or not.
  std::vector<Json> Transactions() const {
    std::vector<Json> posted;
    for (const Json& request : Requests()) {
      if (request.value("method", "") == "POST" && request.value("path", "") == "/fhir")
        posted.push_back(request);
    }
    return posted;
  }
  // The resources of a type it holds.
  std::vector<Json> Resources(const std::string& type) const {
    std::vector<Json> held;
    const auto state = dir_ / "state.json";
    if (!std::filesystem::exists(state)) return held;
    for (const Json& resource : Json::parse(ReadFile(state))) {
      if (resource["resourceType"] == type) held.push_back(resource);
    }
    return held;
  }
  // The identifier of a resource it holds, "system|value".
  static std::string IdentifierOf(const Json& resource) {
    const Json& identifier = resource["identifier"][0];
    return identifier.value("system", "") + "|" + identifier.value("value", "");
  }

 private:
  void Start() {
    std::filesystem::remove(dir_ / "port");
    std::vector<std::string> words = {NODE_PATH_BIN, FHIR_SERVER, "--dir",
                                      dir_.string(), "--port",    std::to_string(port_)};
    words.insert(words.end(), options_.begin(), options_.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = {std::string("NODE_PATH=") + EHR_NODE_MODULES};
    for (char** variable = environ; *variable; ++variable) {
      if (std::string_view(*variable).substr(0, 10) != "NODE_PATH=")
        settings.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& setting : settings)
      envp.push_back(setting.data());
    envp.push_back(nullptr);
    // What it says goes to its folder's server.log.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (dir_ / "server.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    for (int i = 0; i < 400 && !std::filesystem::exists(dir_ / "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(std::filesystem::exists(dir_ / "port")) << "fhir_server.js did not start";
    port_ = std::stoi(ReadFile(dir_ / "port"));
  }

  std::filesystem::path dir_;
  std::vector<std::string> options_;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace tessel::test
