import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vite';

export default defineConfig({
  plugins: [sveltekit()],
  // WebKitGTK fetches modulepreloaded modules twice; the page loads its modules on demand.
  build: { modulePreload: false },
  // The vendor's web service the build was made for; the preferences name its host.
  define: {
    __STAGEKEEPER_SERVICE_URL__: JSON.stringify(process.env.STAGEKEEPER_SERVICE_URL ?? ''),
  },
  test: { include: ['src/**/*.test.ts'], environment: 'node' },
});
