#pragma once
// A one-node Slurm cluster of the test's own on this machine, in a scratch folder: munged
// (as the munge user where there is one) with its own key and socket, slurmctld and slurmd
// each with -f on a slurm.conf of their own state, spool, log and pid paths and ports, the
// node having the machine's CPUs. Every daemon runs in the foreground as a child of the
// test, dies with it (PR_SET_PDEATHSIG) and is stopped by the destructor, whatever the
// test's outcome. Starting needs root; start() says why a cluster could not be had.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kin::test {

// The path of an executable from PATH or the system folders, empty when there is none.
inline std::string find_executable(const std::string& name) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/sbin:/usr/local/bin";
  std::istringstream in(dirs);
  for (std::string d; std::getline(in, d, ':');)
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return {};
}

struct Ran {
  int status = -1;  // exit status, 128 + signal, or -1 when it was stopped at the deadline
  std::string out;  // standard output and error
};

// Runs argv to its end or to the deadline (then it is killed), output to `log`.
inline Ran run_until(const std::vector<std::string>& argv, const std::string& log, std::chrono::seconds limit) {
  Ran r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      st = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (st != -1) r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  std::ifstream in(log);
  std::ostringstream s;
  s << in.rdbuf();
  r.out = s.str();
  return r;
}

class OneNodeCluster {
 public:
  // `dir` is a scratch folder of the test's; the cluster keeps its files in dir/slurm.
  explicit OneNodeCluster(const std::string& dir)
      : scratch_(dir), dir_(dir + "/slurm"), conf_(dir_ + "/slurm.conf") {}
  ~OneNodeCluster() { stop(); }
  OneNodeCluster(const OneNodeCluster&) = delete;
  OneNodeCluster& operator=(const OneNodeCluster&) = delete;

  // Starts the three daemons and waits for the node to be idle. Empty when the cluster
  // is up; otherwise why it is not (the daemons started are stopped again).
  std::string start() {
    if (geteuid() != 0) return "not root: slurmd and slurmctld need root";
    for (const char* name : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "scancel", "squeue"})
      if ((bin_[name] = find_executable(name)).empty()) return std::string(name) + " is not installed";
    std::string why = prepare();
    if (why.empty()) why = start_munge();
    if (why.empty()) why = start_slurm();
    if (!why.empty()) stop();
    return why;
  }

  const std::string& conf() const { return conf_; }

  // No job of `job` (all of them when empty) pending or running.
  bool queue_empty(const std::string& job = {}) {
    std::vector<std::string> argv = {bin_["squeue"], "--noheader"};
    if (!job.empty()) argv.push_back("--jobs=" + job);
    const Ran r = run_until(argv, dir_ + "/log/squeue.out", std::chrono::seconds(5));
    return r.status != 0 || r.out.find_first_not_of(" \n") == std::string::npos;
  }
  std::string tool(const std::string& name) const { return bin_.at(name); }

  // The daemons' logs, for a failure message.
  std::string logs() const {
    std::string text;
    for (const char* f : {"/munge/munged.log", "/log/slurmctld.log", "/log/slurmd.log", "/log/daemons.out"}) {
      std::ifstream in(dir_ + f);
      std::ostringstream s;
      s << in.rdbuf();
      std::string t = s.str();
      if (t.size() > 3000) t = "..." + t.substr(t.size() - 3000);
      text += std::string("== ") + f + "\n" + t;
    }
    return text;
  }

  // Cancels the cluster's jobs and stops every daemon, the last started first.
  void stop() {
    if (!daemons_.empty() && daemons_.size() == 3) {
      run_until({bin_["scancel"], "--quiet", "--user=root"}, dir_ + "/log/scancel.out", std::chrono::seconds(10));
      for (int i = 0; i < 50 && !queue_empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) end_daemon(*it);
    daemons_.clear();
    if (!conf_set_.empty()) unsetenv("SLURM_CONF");
    conf_set_.clear();
  }

 private:
  std::string prepare() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* d : {"", "/munge", "/state", "/spool", "/log"}) fs::create_directories(dir_ + d, ec);
    if (ec) return "cannot make " + dir_ + ": " + ec.message();
    // munged refuses a socket that not everyone can reach.
    if (chmod(scratch_.c_str(), 0755) != 0 || chmod(dir_.c_str(), 0755) != 0) return "cannot open " + dir_ + " to all";
    const passwd* munge = getpwnam("munge");
    munge_uid_ = munge ? munge->pw_uid : 0;
    munge_gid_ = munge ? munge->pw_gid : 0;
    std::string key(1024, '\0');
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(key.data(), static_cast<std::streamsize>(key.size()));
    const std::string key_file = dir_ + "/munge/munge.key";
    {
      std::ofstream out(key_file, std::ios::binary);
      out << key;
    }
    if (chown((dir_ + "/munge").c_str(), munge_uid_, munge_gid_) != 0 || chown(key_file.c_str(), munge_uid_, munge_gid_) != 0 ||
        chmod(key_file.c_str(), 0400) != 0)
      return "cannot give the munge key to the munge user";
    return {};
  }

  std::string start_munge() {
    const std::string m = dir_ + "/munge";
    socket_ = m + "/munge.socket";
    std::vector<std::string> argv = {bin_["munged"], "--foreground", "--socket=" + socket_, "--key-file=" + m + "/munge.key",
                                     "--pid-file=" + m + "/munged.pid", "--log-file=" + m + "/munged.log",
                                     "--seed-file=" + m + "/munged.seed"};
    if (munge_uid_ == 0) argv.push_back("--force");  // no munge user: as root
    daemons_.push_back(spawn(argv, munge_uid_, munge_gid_));
    for (int i = 0; i < 100; ++i) {
      if (access(socket_.c_str(), F_OK) == 0) return {};
      if (exited(daemons_.back())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "munged did not start:\n" + logs();
  }

  std::string start_slurm() {
    const int ctld_port = free_port();
    int slurmd_port = free_port();
    while (slurmd_port == ctld_port && ctld_port > 0) slurmd_port = free_port();
    if (ctld_port <= 0 || slurmd_port <= 0) return "no free TCP port";
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string name = host;
    name = name.substr(0, name.find('.'));
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    std::ofstream(conf_) << "ClusterName=kintest\n"
                         << "SlurmctldHost=" << name << "(127.0.0.1)\n"
                         << "SlurmctldPort=" << ctld_port << "\nSlurmdPort=" << slurmd_port << "\n"
                         << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << socket_ << "\n"
                         << "SlurmUser=root\nSlurmdUser=root\n"
                         << "StateSaveLocation=" << dir_ << "/state\nSlurmdSpoolDir=" << dir_ << "/spool\n"
                         << "SlurmctldPidFile=" << dir_ << "/slurmctld.pid\nSlurmdPidFile=" << dir_ << "/slurmd.pid\n"
                         << "SlurmctldLogFile=" << dir_ << "/log/slurmctld.log\nSlurmdLogFile=" << dir_
                         << "/log/slurmd.log\n"
                         << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                         << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
                         << "JobCompType=jobcomp/none\nMpiDefault=none\nMailProg=/bin/true\n"
                         << "SchedulerType=sched/builtin\nSelectType=select/cons_tres\nSelectTypeParameters=CR_Core\n"
                         << "ReturnToService=2\nMinJobAge=2\nKillWait=2\n"
                         << "NodeName=" << name << " NodeAddr=127.0.0.1 CPUs=" << cpus << " State=UNKNOWN\n"
                         << "PartitionName=kin Nodes=" << name << " Default=YES MaxTime=INFINITE State=UP\n";
    setenv("SLURM_CONF", conf_.c_str(), 1);  // for the clients: sbatch, sinfo, squeue, scancel
    conf_set_ = conf_;
    daemons_.push_back(spawn({bin_["slurmctld"], "-D", "-f", conf_}, 0, 0));
    daemons_.push_back(spawn({bin_["slurmd"], "-D", "-f", conf_, "-N", name}, 0, 0));
    // Up when the node reports idle.
    for (int i = 0; i < 100; ++i) {
      for (pid_t pid : daemons_)
        if (exited(pid)) return "a daemon ended at start:\n" + logs();
      const Ran r = run_until({bin_["sinfo"], "--noheader", "--format=%T"}, dir_ + "/log/sinfo.out", std::chrono::seconds(5));
      if (r.status == 0 && r.out.find("idle") != std::string::npos) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "the node did not become idle within 10 s:\n" + logs();
  }


  // A daemon in the foreground, as `uid`, ended by SIGTERM when the test process ends.
  pid_t spawn(const std::vector<std::string>& argv, uid_t uid, gid_t gid) {
    const pid_t parent = getpid();
    const std::string out = dir_ + "/log/daemons.out";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
      // After the change of user, which clears it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(0);
      std::vector<char*> a;
      for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
    return pid;
  }

  static bool exited(pid_t pid) {
    int st = 0;
    return waitpid(pid, &st, WNOHANG) == pid;
  }

  // SIGTERM, then SIGKILL after 5 s.
  static void end_daemon(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGTERM) != 0) {
      waitpid(pid, nullptr, WNOHANG);
      return;
    }
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  // A TCP port no one listens on now, from the system's choice of a free one.
  static int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(s);
    return port;
  }

  std::string scratch_, dir_, conf_, socket_, conf_set_;
  std::map<std::string, std::string> bin_;
  uid_t munge_uid_ = 0;
  gid_t munge_gid_ = 0;
  std::vector<pid_t> daemons_;
};

}  // namespace kin::test
