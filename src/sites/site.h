// Site and Login: the plain records of one managed site and of a further login kept with it.
// They hold no password; `hasPassword` only says the credential store has one.
// Values: copying is a deep copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sk {

struct Login {
  std::string id;
  std::string label;
  std::string url;
  std::string user;
  std::string note;
  bool hasPassword = false;

  bool operator==(const Login&) const = default;
};

struct Site {
  std::string id;
  std::string name;
  std::string localPath;
  std::string host;
  uint16_t port = 0;  // 0 means 21 when connecting
  std::string user;
  std::string remotePath;
  bool passive = false;
  std::vector<std::string> exclude;
  std::string webUrl;
  bool uploadOnSave = false;
  bool hasPassword = false;
  std::string source;  // "", "folder" or "dreamweaver"
  std::vector<Login> logins;
  uint8_t connections = 0;  // 0 means 4 where used; above 10 counts as 10
  std::string group;

  bool operator==(const Site&) const = default;
};

}  // namespace sk
