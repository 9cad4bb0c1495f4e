#!/usr/bin/python3
"""The widely playable video of `make video`, played in headless Firefox (Debian's firefox-esr)
and Chromium: a local page with a <video> of the file seeks to chosen show times and draws each
frame onto a canvas, whose pixels it sends back; each must be the frame ffmpeg decodes at that
time (the right frame, not a blank canvas nor a neighbour's picture).

usage: check_browsers.py --video FILE.mp4 --work DIR [--browser NAME ...]
The page is served on 127.0.0.1 by this script (a canvas may read back only a video of its
own origin); the browsers run with fresh profiles and no network beyond that.
"""
import argparse
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

import numpy as np

from checks import Checks

# Show times of distinct screens that change little from one frame to the next (the raster bars
# are new every frame, and a seek one frame off would tell nothing of the playing): a refusal
# word, the event's title, the greetings and the information screen with its countdown.
SHOW_TIMES = [5.9, 31.0, 36.0, 40.0]
BLOCK = 8                     # pixels of a side of the squares averaged on both sides: 240 x 135 of them
MOST_DIFFERENCE = 6.0         # mean difference per colour channel (of 255) between browser and ffmpeg
RESULT_TIMEOUT = 120.0        # seconds for a browser to load, seek and send its frames
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>playable video</title></head>
<body>
<canvas id="canvas"></canvas>
<script>
const times = %(times)s, block = %(block)d;
const canvas = document.getElementById("canvas");
function send(result) {
  fetch("/result", {method: "POST", body: JSON.stringify(result)});
}
function once(target, name) {
  return new Promise(done => target.addEventListener(name, done, {once: true}));
}
// One <video> for each time, seeked once: a headless Chromium draws the first frame it seeks to
// and keeps drawing that one after later seeks of the same element. The frame is taken once it
// is shown (the frame callback), or three seconds after "seeked" where no callback comes (a
// headless Chromium composites nothing): enough, on a busy machine, to decode the one second
// back to the last key frame of the playable file.
async function frameAt(time) {
  const video = document.createElement("video");
  video.muted = true;
  video.preload = "auto";
  const failed = once(video, "error").then(() => { throw new Error("error " + (video.error && video.error.code)); });
  video.src = "video.mp4";
  document.body.appendChild(video);
  await Promise.race([once(video, "loadeddata"), failed]);
  const shown = new Promise(done => {
    if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(() => done());
    once(video, "seeked").then(() => setTimeout(done, 3000));
  });
  video.currentTime = time;
  await Promise.race([Promise.all([once(video, "seeked"), shown]), failed]);
  const picture = blocks(video);
  video.remove();
  return {picture: picture, width: video.videoWidth, height: video.videoHeight,
          canPlay: video.canPlayType('video/mp4; codecs="avc1.64002A, mp4a.40.2"')};
}
function blocks(video) {
  const w = video.videoWidth, h = video.videoHeight, across = Math.floor(w / block), down = Math.floor(h / block);
  canvas.width = w; canvas.height = h;
  const context = canvas.getContext("2d", {willReadFrequently: true});
  context.drawImage(video, 0, 0, w, h);
  const data = context.getImageData(0, 0, w, h).data, sums = new Array(across * down * 4).fill(0);
  for (let y = 0; y < down * block; ++y)
    for (let x = 0; x < across * block; ++x) {
      const at = (y * w + x) * 4, cell = (Math.floor(y / block) * across + Math.floor(x / block)) * 4;
      for (let c = 0; c < 4; ++c) sums[cell + c] += data[at + c];
    }
  return sums.map(sum => sum / (block * block));
}
(async () => {
  try {
    const frames = [];
    for (const time of times) frames.push(await frameAt(time));
    send({agent: navigator.userAgent, width: frames[0].width, height: frames[0].height, canPlay: frames[0].canPlay,
          frames: frames.map(frame => frame.picture)});
  } catch (problem) {
    send({error: "the video did not play: " + problem.message});
  }
})();
</script></body></html>
"""


def browsers():
    """Each browser's command line for a page, with a fresh profile in the folder."""
    root = hasattr(os, "geteuid") and os.geteuid() == 0
    return {
        "firefox": lambda url, profile: ["firefox-esr", "--headless", "--no-remote", "--profile", profile, url],
        "chromium": lambda url, profile: (
            ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + profile]
            + (["--no-sandbox"] if root else []) + [url]),
    }


def frame_numbers(fps):
    return [round(time * fps) for time in SHOW_TIMES]


def video_facts(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,r_frame_rate,pix_fmt,profile", "-of", "json", path],
                         stdout=subprocess.PIPE, check=True).stdout
    return json.loads(out)["streams"][0]


def reference_blocks(path, time, width, height):
    """The frame shown at the time as ffmpeg decodes it, BT.709 video range to RGB, in BLOCK
    squares. ffmpeg's seek gives the first frame that starts at or after its time, a browser's
    the frame showing at its time: ffmpeg is asked for a quarter of a frame earlier."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", "%.6f" % time, "-i", path, "-frames:v", "1",
                          "-vf", "scale=in_color_matrix=bt709:in_range=tv,format=rgb24", "-f", "rawvideo", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    picture = np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(np.float64)
    across, down = width // BLOCK, height // BLOCK
    picture = picture[:down * BLOCK, :across * BLOCK]
    return picture.reshape(down, BLOCK, across, BLOCK, 3).mean(axis=(1, 3)).reshape(-1, 3)


class Results(http.server.SimpleHTTPRequestHandler):
    """Serves the work folder and takes the one result a page posts."""
    received = None
    arrived = threading.Event()

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        type(self).received = json.loads(body)
        type(self).arrived.set()
        self.send_response(204)
        self.end_headers()

    def log_message(self, *arguments):
        pass


def play(checks, name, command, url, work):
    """The frames one browser drew, as {time: blocks}, or None when it played none."""
    Results.received = None
    Results.arrived.clear()
    # In /tmp, not in the work folder: with its profile at a long path deep in a build folder,
    # Firefox started and never loaded the page.
    profile = tempfile.mkdtemp(prefix="quorel-" + name + "-")
    log = open(os.path.join(work, name + ".log"), "wb")
    browser = subprocess.Popen(command(url, profile), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, env=dict(os.environ, HOME=profile))
    try:
        arrived = Results.arrived.wait(RESULT_TIMEOUT)
    finally:
        os.killpg(browser.pid, signal.SIGKILL)
        browser.wait()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)
    if not checks.expect(arrived, "%s sent no frames within %.0f s (its output is in %s)" % (
            name, RESULT_TIMEOUT, log.name)):
        return None
    result = Results.received
    if not checks.expect("error" not in result, "%s: %s" % (name, result.get("error"))):
        return None
    checks.note("%s: %s; canPlayType %r; %dx%d" % (name, result["agent"], result["canPlay"], result["width"],
                                                   result["height"]))
    return [np.array(frame, np.float64).reshape(-1, 4) for frame in result["frames"]]


def compare(checks, name, drawn, references, times):
    for index, (frame, time) in enumerate(zip(drawn, times)):
        opaque = frame[:, 3].mean()
        differences = [np.abs(frame[:, :3] - reference).mean() for reference in references]
        nearest = int(np.argmin(differences))
        checks.note("%s at %.3f s: opaque %.0f of 255, mean difference %.2f from ffmpeg's frame (next nearest %.2f)"
                    % (name, time, opaque, differences[index], sorted(differences)[1]))
        checks.expect(opaque == 255, "%s at %.3f s: the canvas is not drawn (mean alpha %.1f)" % (name, time, opaque))
        checks.expect(differences[index] <= MOST_DIFFERENCE and nearest == index,
                      "%s at %.3f s: the picture differs from ffmpeg's frame by %.2f a channel (at most %.1f), "
                      "and is nearest to the frame at %.3f s" % (name, time, differences[index], MOST_DIFFERENCE,
                                                                 times[nearest]))


def check(checks, args):
    facts = video_facts(args.video)
    checks.note("%s: %sx%s, %s, %s" % (args.video, facts["width"], facts["height"], facts["profile"], facts["pix_fmt"]))
    checks.require(facts["pix_fmt"] == "yuv420p", "%s is %s, not 4:2:0" % (args.video, facts["pix_fmt"]))
    numerator, denominator = (int(part) for part in facts["r_frame_rate"].split("/"))
    fps = numerator / denominator
    # The browsers seek to the middle of each frame, ffmpeg to just before its start.
    times = [(number + 0.5) / fps for number in frame_numbers(fps)]
    width, height = int(facts["width"]), int(facts["height"])
    references = [reference_blocks(args.video, (number - 0.25) / fps, width, height) for number in frame_numbers(fps)]

    os.makedirs(args.work, exist_ok=True)
    video = os.path.join(args.work, "video.mp4")
    if os.path.lexists(video):
        os.remove(video)
    os.symlink(os.path.abspath(args.video), video)
    with open(os.path.join(args.work, "index.html"), "w") as page:
        page.write(PAGE % {"times": json.dumps(times), "block": BLOCK})
    handler = lambda *a, **k: Results(*a, directory=args.work, **k)  # noqa: E731
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    try:
        for name in args.browser:
            command = browsers()[name]
            checks.require(shutil.which(command("", "")[0]), "%s is not installed" % command("", "")[0])
            drawn = play(checks, name, command, url, args.work)
            if drawn is not None:
                compare(checks, name, drawn, references, times)
    finally:
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--video", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--browser", nargs="+", choices=sorted(browsers()), default=sorted(browsers()))
    args = parser.parse_args()
    if not os.path.isfile(args.video):
        parser.error("no video %s (make video writes it)" % args.video)
    checks = Checks("browsers")
    checks.run(check, checks, args)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
