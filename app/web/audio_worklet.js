// The game's sound on the audio thread. The game mixes on the page's thread (its synthesiser
// lives in the program's memory), so this node asks for blocks ahead of time and plays them as
// they come: it keeps `lead` frames asked for or queued, and plays silence when the page falls
// behind (a long frame) rather than stalling the browser's audio.
class VoltliftOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions || {};
    this.block = o.block || 1024;
    this.lead = o.lead || 4096;
    this.queue = [];  // interleaved stereo blocks from the page
    this.offset = 0;  // frames of queue[0] already played
    this.queued = 0;  // frames queued, unplayed
    this.asked = 0;   // frames asked for, not yet come
    this.port.onmessage = (event) => {
      const samples = event.data;
      const frames = samples.length >> 1;
      this.asked = Math.max(0, this.asked - frames);
      if (frames > 0) {
        this.queue.push(samples);
        this.queued += frames;
      }
    };
    this.ask();
  }

  ask() {
    while (this.queued + this.asked < this.lead) {
      this.port.postMessage(this.block);
      this.asked += this.block;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] || out[0];
    const n = left.length;
    let i = 0;
    while (i < n && this.queue.length) {
      const block = this.queue[0];
      const frames = block.length >> 1;
      const take = Math.min(n - i, frames - this.offset);
      for (let k = 0; k < take; ++k) {
        left[i + k] = block[2 * (this.offset + k)];
        right[i + k] = block[2 * (this.offset + k) + 1];
      }
      i += take;
      this.offset += take;
      this.queued -= take;
      if (this.offset === frames) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    for (; i < n; ++i) left[i] = right[i] = 0;
    this.ask();
    return true;
  }
}

registerProcessor('voltlift-output', VoltliftOutput);
