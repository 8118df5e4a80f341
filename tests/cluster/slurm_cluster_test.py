#!/usr/bin/env python3
"""A poster and a film rendered on a real Slurm cluster, checked against the same poster and film made on
one machine.

Starts Debian's Slurm with munge on this machine: a controller, and two compute nodes, each in
a network namespace of its own with its own address on a bridge (they share the file system,
as a cluster's nodes share a network file system). Then runs scripts/cluster/slurm-poster.sh:
a job array of 16 pieces and the join that depends on it, and checks that the joined file is
byte for byte the file of one --render of the whole picture, and that every piece was rendered
on a node; then scripts/cluster/slurm-film.sh: a job array of 5 tasks making the 24 frames of
a film into one shared folder, whose frames and manifest must be those of the film made at one
go, the frames made on every node. Everything started is stopped again, whatever happens.

    slurm_cluster_test.py PROGRAM SOURCE_DIR WORK_DIR

Exit status 77 (skipped) where it cannot run: not root, no namespaces, no Slurm.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def run(command, deadline=30, check=True, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=deadline, **kwargs)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(command)}: status {result.returncode}\n{result.stdout}{result.stderr}")
    return result


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Cluster:
    """A controller on the host and two nodes in network namespaces, torn down by close()."""

    def __init__(self, work):
        tag = os.getpid() % 10000
        self.work = work
        self.subnet = f"10.231.{tag % 250}"
        self.bridge = f"bmbr{tag}"
        self.nodes = [(f"node{i}", f"biomorph-{tag}-node{i}", f"bmv{tag}n{i}", f"{self.subnet}.{10 + i}")
                      for i in (1, 2)]
        self.conf = os.path.join(work, "slurm.conf")
        self.processes = []
        self.namespaces = []
        self.links = []
        self.env = dict(os.environ, SLURM_CONF=self.conf)

    def start(self):
        munge_dir = os.path.join(self.work, "munge")
        os.makedirs(os.path.join(munge_dir, "run"))
        key = os.path.join(munge_dir, "munge.key")
        with open(key, "wb") as out:
            out.write(os.urandom(1024))
        os.chmod(key, 0o400)
        socket_path = os.path.join(munge_dir, "run", "munge.sock")
        self.daemon(["munged", "--foreground", f"--key-file={key}", f"--socket={socket_path}",
                     f"--pid-file={munge_dir}/munged.pid", f"--log-file={munge_dir}/munged.log",
                     f"--seed-file={munge_dir}/seed", "--force"])
        self.wait_for(lambda: os.path.exists(socket_path), "munged did not start")

        run(["ip", "link", "add", self.bridge, "type", "bridge"])
        self.links.append(self.bridge)
        run(["ip", "addr", "add", f"{self.subnet}.1/24", "dev", self.bridge])
        run(["ip", "link", "set", self.bridge, "up"])
        for _, namespace, veth, address in self.nodes:
            run(["ip", "netns", "add", namespace])
            self.namespaces.append(namespace)
            run(["ip", "link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", namespace])
            self.links.append(veth)
            run(["ip", "link", "set", veth, "master", self.bridge])
            run(["ip", "link", "set", veth, "up"])
            inside = ["ip", "netns", "exec", namespace]
            run(inside + ["ip", "addr", "add", f"{address}/24", "dev", "eth0"])
            run(inside + ["ip", "link", "set", "eth0", "up"])
            run(inside + ["ip", "link", "set", "lo", "up"])

        state = os.path.join(self.work, "state")
        for folder in ["ctl", "log"] + [name for name, *_ in self.nodes]:
            os.makedirs(os.path.join(state, folder))
        node_lines = "\n".join(
            f"NodeName={name} NodeAddr={address} CPUs=2 Sockets=1 CoresPerSocket=2 ThreadsPerCore=1 State=UNKNOWN"
            for name, _, _, address in self.nodes)
        with open(self.conf, "w") as out:
            out.write(f"""ClusterName=biomorphtest
SlurmctldHost={socket.gethostname()}({self.subnet}.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket={socket_path}
CredType=cred/munge
MailProg=/bin/true
StateSaveLocation={state}/ctl
SlurmdSpoolDir={state}/%n
SlurmctldPidFile={state}/ctl/slurmctld.pid
SlurmdPidFile={state}/%n/slurmd.pid
SlurmctldLogFile={state}/log/slurmctld.log
SlurmdLogFile={state}/log/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
SwitchType=switch/none
{node_lines}
PartitionName=main Nodes={",".join(name for name, *_ in self.nodes)} Default=YES MaxTime=INFINITE State=UP
""")
        self.daemon(["slurmctld", "-D", "-f", self.conf])
        for name, namespace, _, _ in self.nodes:
            # nsenter enters the network namespace alone: the node keeps the host's file
            # system, as a node keeps its network file system.
            self.daemon(["nsenter", f"--net=/var/run/netns/{namespace}", "slurmd", "-D", "-f", self.conf, "-N", name])
        self.wait_for(self.nodes_idle, "the nodes did not come up", deadline=30)

    def daemon(self, command):
        log = open(os.path.join(self.work, os.path.basename(command[0]) + f"-{len(self.processes)}.out"), "w")
        self.processes.append(subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                               start_new_session=True))

    def nodes_idle(self):
        result = run(["sinfo", "--noheader", "--format=%t %D"], check=False, env=self.env)
        return result.returncode == 0 and result.stdout.split() == ["idle", str(len(self.nodes))]

    def wait_for(self, condition, message, deadline=10):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if condition():
                return
            for process in self.processes:
                if process.poll() is not None:
                    raise Failure(f"{message}: {process.args[0]} ended with status {process.returncode}\n"
                                  + self.logs())
            time.sleep(0.2)
        raise Failure(message + "\n" + self.logs())

    def logs(self):
        text = ""
        for folder, _, files in os.walk(self.work):
            for name in files:
                if name.endswith((".log", ".out")):
                    with open(os.path.join(folder, name), errors="replace") as log:
                        text += f"--- {name}\n" + "".join(log.readlines()[-15:])
        return text

    def job_states(self, job):
        result = run(["scontrol", "--oneliner", "show", "job", job], check=False, env=self.env)
        return [field.split("=", 1)[1] for line in result.stdout.splitlines() for field in line.split()
                if field.startswith("JobState=")]

    def wait_for_job(self, job, deadline):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            states = self.job_states(job)
            if states and all(state == "COMPLETED" for state in states):
                return
            if any(state in ("FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY") for state in states):
                raise Failure(f"job {job}: {states}\n" + self.logs())
            time.sleep(0.3)
        raise Failure(f"job {job} did not end within {deadline} s: {self.job_states(job)}\n" + self.logs())

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        for namespace in self.namespaces:
            run(["ip", "netns", "del", namespace], check=False)
        for link in reversed(self.links):
            run(["ip", "link", "del", link], check=False)


def check_can_run():
    if os.geteuid() != 0:
        raise Skip("a cluster of network namespaces needs root")
    for tool in ("slurmctld", "slurmd", "sbatch", "munged", "ip", "nsenter"):
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not installed (Debian: slurm-wlm, munge, iproute2)")
    probe = f"biomorph-probe-{os.getpid()}"
    if run(["ip", "netns", "add", probe], check=False).returncode != 0:
        raise Skip("network namespaces cannot be made here")
    run(["ip", "netns", "del", probe], check=False)


def poster(cluster, program, source, work):
    picture = ["--formula", "2", "--origin", "-2,-2", "--side", "4", "--size", "301x257"]
    whole = os.path.join(work, "whole.png")
    run([program, "--render", whole, "--quiet"] + picture)
    joined = os.path.join(work, "shared", "poster.png")
    os.makedirs(os.path.dirname(joined))
    submitted = run([os.path.join(source, "scripts", "cluster", "slurm-poster.sh"), joined, "16", program] + picture,
                    env=cluster.env)
    jobs = [word.rstrip(";") for word in submitted.stdout.split() if word.rstrip(";").isdigit()]
    if len(jobs) != 2:
        raise Failure(f"slurm-poster.sh printed no two jobs: {submitted.stdout!r}")
    cluster.wait_for_job(jobs[1], deadline=120)
    with open(whole, "rb") as one, open(joined, "rb") as other:
        if one.read() != other.read():
            raise Failure("the poster joined from 16 pieces rendered on the cluster differs from the one-machine render")
    pieces = sorted(name for name in os.listdir(joined + ".pieces") if name.endswith(".png"))
    if len(pieces) != 16:
        raise Failure(f"expected 16 pieces, found {pieces}")
    nodes = set()
    for name in os.listdir(joined + ".pieces"):
        if name.startswith("slurm-") and not name.startswith("slurm-join"):
            with open(os.path.join(joined + ".pieces", name)) as log:
                nodes.update(line.split()[-1] for line in log if line.startswith("piece "))
    if nodes != {name for name, *_ in cluster.nodes}:
        raise Failure(f"the pieces ran on {sorted(nodes)}, not on every node")
    print(f"poster: 16 pieces joined, equal to the one-machine render ({os.path.getsize(joined)} bytes)")


def manifest_without_path(folder):
    """A film's manifest with its --film path taken out, to compare films made in two places."""
    with open(os.path.join(folder, "film.txt")) as file:
        return [line.split(" --film ")[0] for line in file]


def film(cluster, program, source, work):
    options = ["--formula", "1", "--from", "-2.6,-1.5,5.3", "--to", "0.653,0.9125,0.02", "--frames", "24",
               "--size", "64x36"]
    whole = os.path.join(work, "whole-film")
    run([program, "--film", whole + "/", "--quiet"] + options)
    shared = os.path.join(work, "shared", "film")
    submitted = run([os.path.join(source, "scripts", "cluster", "slurm-film.sh"), shared, "5", program] + options,
                    env=cluster.env)
    jobs = [word for word in submitted.stdout.split() if word.isdigit()]
    if len(jobs) != 1:
        raise Failure(f"slurm-film.sh printed no job: {submitted.stdout!r}")
    cluster.wait_for_job(jobs[0], deadline=120)
    frames = sorted(name for name in os.listdir(shared) if name.startswith("frame-"))
    if frames != sorted(name for name in os.listdir(whole) if name.startswith("frame-")) or len(frames) != 24:
        raise Failure(f"the film on the cluster has the frames {frames}")
    for name in frames:
        with open(os.path.join(whole, name), "rb") as one, open(os.path.join(shared, name), "rb") as other:
            if one.read() != other.read():
                raise Failure(f"{name} of the film made on the cluster differs from the one-machine film's")
    if manifest_without_path(shared) != manifest_without_path(whole):
        raise Failure("the manifest of the film made on the cluster differs from the one-machine film's")
    nodes = set()
    for name in os.listdir(shared):
        if name.startswith("slurm-"):
            with open(os.path.join(shared, name)) as log:
                nodes.update(line.split()[-1] for line in log if line.startswith("frames "))
    if nodes != {name for name, *_ in cluster.nodes}:
        raise Failure(f"the frames were made on {sorted(nodes)}, not on every node")
    print("film: 24 frames in 5 tasks, equal to the one-machine film, with the same manifest")


def main():
    program, source, work_parent = sys.argv[1:4]
    try:
        check_can_run()
    except Skip as reason:
        print(f"skipped: {reason}")
        return SKIP
    os.makedirs(work_parent, exist_ok=True)
    # The daemons' sockets live under the work folder, and a socket's path has at most
    # 107 bytes: a build folder deep in the file system would be too long for them.
    work = tempfile.mkdtemp(prefix="cluster-", dir=work_parent if len(work_parent) < 40 else None)
    cluster = Cluster(work)
    try:
        cluster.start()
        poster(cluster, os.path.abspath(program), source, work)
        film(cluster, os.path.abspath(program), source, work)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        cluster.close()
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
