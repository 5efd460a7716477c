import adapter from '@sveltejs/adapter-static';

// The build can be sent elsewhere, so several build folders never share one output.
const out = process.env.STAGEKEEPER_WEB_OUT ?? 'build';

/** @type {import('@sveltejs/kit').Config} */
export default {
  kit: {
    adapter: adapter({ pages: out, assets: out, strict: true }),
    outDir: process.env.STAGEKEEPER_WEB_WORK ?? '.svelte-kit',
  },
};
